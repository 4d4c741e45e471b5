#include "formats/Xml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "platform/FileIO.h"
#include "platform/SysError.h"

namespace tlk::xml {
namespace {

// libxml2 sets up its global tables on first use, which is not safe to do from two
// threads at once.
void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

std::string_view View(const xmlChar *text, std::size_t length) {
    return {reinterpret_cast<const char *>(text), length};
}
std::string_view View(const xmlChar *text) {
    return text ? View(text, std::strlen(reinterpret_cast<const char *>(text)))
                : std::string_view();
}

struct Session {
    Handler *handler = nullptr;
    std::string name;
    xmlParserCtxtPtr context = nullptr;
    std::string failure;  // the first failure, with its position; empty while all is well
    std::vector<Attribute> attributes;
    std::vector<std::string> qualified;  // storage of prefixed attribute names
    std::vector<std::string> decoded;    // storage of values that held an ampersand

    void Fail(const std::string &what, long line, long column) {
        if (!failure.empty()) return;
        failure = name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what;
        xmlStopParser(context);
    }
    void FailHere(const std::string &what) {
        Fail(what, xmlSAX2GetLineNumber(context), xmlSAX2GetColumnNumber(context));
    }
    bool Active() const { return failure.empty(); }
};

Session &Of(void *data) {
    return *static_cast<Session *>(static_cast<xmlParserCtxtPtr>(data)->_private);
}

void OnStart(void *data, const xmlChar *localName, const xmlChar *, const xmlChar *, int,
             const xmlChar **, int count, int, const xmlChar **values) {
    Session &session = Of(data);
    if (!session.Active()) return;
    session.attributes.clear();
    session.qualified.clear();
    session.qualified.reserve(static_cast<std::size_t>(count));
    session.decoded.clear();
    session.decoded.reserve(static_cast<std::size_t>(count));
    // Five pointers per attribute: local name, prefix, URI, value, end of value.
    for (int i = 0; i < count; ++i) {
        const xmlChar **a = values + 5 * i;
        std::string_view attributeName = View(a[0]);
        if (a[1]) {
            session.qualified.push_back(std::string(View(a[1])) + ":" + std::string(attributeName));
            attributeName = session.qualified.back();
        }
        std::string_view value = View(a[3], static_cast<std::size_t>(a[4] - a[3]));
        // Without entity substitution the parser hands an attribute's "&" on as "&#38;"
        // (every other reference it resolves): the value as the document meant it.
        if (value.find("&#38;") != std::string_view::npos) {
            std::string &plain = session.decoded.emplace_back();
            for (std::size_t at = 0; at < value.size();) {
                if (value.compare(at, 5, "&#38;") == 0) {
                    plain += '&';
                    at += 5;
                } else {
                    plain += value[at++];
                }
            }
            value = plain;
        }
        session.attributes.push_back({attributeName, value});
    }
    std::string error;
    session.handler->line = static_cast<std::uint64_t>(xmlSAX2GetLineNumber(session.context));
    session.handler->offset = static_cast<std::uint64_t>(xmlByteConsumed(session.context));
    if (!session.handler->Start(View(localName), session.attributes, &error))
        session.FailHere(error);
}

void OnEnd(void *data, const xmlChar *localName, const xmlChar *, const xmlChar *) {
    Session &session = Of(data);
    if (!session.Active()) return;
    std::string error;
    if (!session.handler->End(View(localName), &error)) session.FailHere(error);
}

void OnText(void *data, const xmlChar *text, int length) {
    Session &session = Of(data);
    if (!session.Active()) return;
    std::string error;
    if (!session.handler->Text(View(text, static_cast<std::size_t>(length)), &error))
        session.FailHere(error);
}

// Any entity a document declares is refused: outside documents need none, and
// refusing the declaration stops every expansion bomb and external entity before it
// is ever used.
void OnEntityDeclaration(void *data, const xmlChar *name, int, const xmlChar *, const xmlChar *,
                         xmlChar *) {
    Of(data).FailHere("the document declares the entity \"" + std::string(View(name)) +
                      "\"; entity declarations are not accepted");
}

// Only the five entities XML predefines exist.
xmlEntityPtr OnGetEntity(void *, const xmlChar *name) {
    return xmlGetPredefinedEntity(name);
}

// External documents are never fetched.
xmlParserInputPtr OnResolveEntity(void *, const xmlChar *, const xmlChar *) {
    return nullptr;
}

void OnError(void *data, xmlErrorPtr error) {
    if (!data || !error || error->level < XML_ERR_ERROR) return;
    Session &session = Of(data);
    std::string message = error->message ? error->message : "not well-formed";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    session.Fail(message, error->line, error->int2 > 0 ? error->int2 : 1);
}

xmlSAXHandler MakeHandler() {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = OnStart;
    sax.endElementNs = OnEnd;
    sax.characters = OnText;
    sax.cdataBlock = OnText;
    sax.entityDecl = OnEntityDeclaration;
    sax.getEntity = OnGetEntity;
    sax.getParameterEntity = OnGetEntity;
    sax.resolveEntity = OnResolveEntity;
    sax.serror = OnError;
    return sax;
}

struct ContextDeleter {
    void operator()(xmlParserCtxtPtr context) const {
        // A document stopped at its DTD leaves the parser the document it began; the
        // parser does not free it itself.
        if (context->myDoc != nullptr) {
            xmlFreeDoc(context->myDoc);
            context->myDoc = nullptr;
        }
        xmlFreeParserCtxt(context);
    }
};

// The parser pulls its input through read(buffer, size, &got, &error) (got 0 at the
// end): it reads straight into its own buffer, and pulling parses faster than pushing,
// which looks ahead for the end of each piece of markup before it parses it.
template <typename Read>
struct Source {
    Read read;
    std::string failure;  // why the input could not be read, if it could not
};

template <typename Read>
int ReadInto(void *data, char *buffer, int size) {
    auto *source = static_cast<Source<Read> *>(data);
    std::size_t got = 0;
    if (!source->read(buffer, static_cast<std::size_t>(size), &got, &source->failure)) return -1;
    return static_cast<int>(got);
}

int CloseNothing(void *) {
    return 0;
}

template <typename Read>
bool Run(const std::string &name, Handler &handler, Read read, std::string *error) {
    InitOnce();
    xmlSAXHandler sax = MakeHandler();
    Session session;
    session.handler = &handler;
    session.name = name;
    Source<Read> source{std::move(read), {}};
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlCreateIOParserCtxt(
        &sax, nullptr, ReadInto<Read>, CloseNothing, &source, XML_CHAR_ENCODING_NONE));
    if (!context) {
        *error = name + ": out of memory";
        return false;
    }
    session.context = context.get();
    context->_private = &session;
    // No network, no DTD loaded or used for defaults, no entity substitution, the
    // parser's own limits on names and text sizes kept.
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The options reset the handlers' error channel; ours stays.
    context->sax->serror = OnError;

    const int status = xmlParseDocument(context.get());
    if (!source.failure.empty()) {
        *error = source.failure;
        return false;
    }
    if (session.Active() && (status != 0 || !context->wellFormed))
        session.FailHere("not well-formed");
    if (!session.Active()) {
        *error = session.failure;
        return false;
    }
    return true;
}

}  // namespace

const std::string_view *FindAttribute(const std::vector<Attribute> &attributes,
                                      std::string_view name) {
    for (const Attribute &attribute : attributes)
        if (attribute.name == name) return &attribute.value;
    return nullptr;
}

bool Parse(std::string_view bytes, const std::string &name, Handler &handler, std::string *error) {
    std::size_t at = 0;
    handler.size = bytes.size();
    return Run(
        name, handler,
        [&](char *buffer, std::size_t size, std::size_t *got, std::string *) {
            *got = std::min(size, bytes.size() - at);
            std::memcpy(buffer, bytes.data() + at, *got);
            at += *got;
            return true;
        },
        error);
}

bool ParseFile(const std::string &path, Handler &handler, std::string *error) {
    const platform::FileHandle file = platform::OpenForReading(path.c_str());
    if (file == platform::InvalidFile) {
        *error = path + ": cannot open: " + platform::SystemErrorText(platform::LastErrorCode());
        return false;
    }
    if (std::uint64_t size = 0; platform::FileSize(file, &size)) handler.size = size;
    // The parser asks for a few kilobytes at a time: read ahead a large piece, so that a
    // large memory is not read in a hundred thousand calls.
    static constexpr std::size_t Piece = std::size_t{1} << 20;
    std::unique_ptr<char[]> ahead(new char[Piece]);
    std::size_t at = 0, held = 0;
    const bool done = Run(
        path, handler,
        [&](char *buffer, std::size_t size, std::size_t *got, std::string *failure) {
            if (at == held) {
                std::uint64_t read = 0;
                if (!platform::ReadBytes(file, ahead.get(), Piece, &read)) {
                    *failure = path + ": cannot read: " +
                               platform::SystemErrorText(platform::LastErrorCode());
                    return false;
                }
                at = 0;
                held = static_cast<std::size_t>(read);
            }
            *got = std::min(size, held - at);
            std::memcpy(buffer, ahead.get() + at, *got);
            at += *got;
            return true;
        },
        error);
    platform::CloseFile(file);
    return done;
}

// The tree ------------------------------------------------------------------------------

const std::string *Node::Attr(std::string_view key) const {
    for (const auto &[attributeName, value] : attributes)
        if (attributeName == key) return &value;
    return nullptr;
}

std::string Node::AllText() const {
    std::string all = text;
    for (const Node &child : children) all += child.AllText();
    return all;
}

namespace {

class TreeBuilder : public Handler {
public:
    explicit TreeBuilder(Node *root) : root_(root) {}

    bool Start(std::string_view name, const std::vector<Attribute> &attributes,
               std::string *) override {
        Node node;
        node.name = std::string(name);
        for (const Attribute &attribute : attributes)
            node.attributes.emplace_back(std::string(attribute.name), std::string(attribute.value));
        node.line = line;
        if (open_.empty()) {
            *root_ = std::move(node);
            open_.push_back(root_);
        } else {
            open_.back()->children.push_back(std::move(node));
            open_.push_back(&open_.back()->children.back());
        }
        return true;
    }
    bool End(std::string_view, std::string *) override {
        open_.pop_back();
        return true;
    }
    bool Text(std::string_view text, std::string *) override {
        if (open_.empty()) return true;
        Node &parent = *open_.back();
        if (parent.children.empty() || !parent.children.back().name.empty())
            parent.children.emplace_back();
        parent.children.back().text += text;
        return true;
    }

private:
    Node *root_;
    std::vector<Node *> open_;
};

}  // namespace

bool ParseTree(std::string_view bytes, const std::string &name, Node *root, std::string *error) {
    Node result;
    TreeBuilder builder(&result);
    if (!Parse(bytes, name, builder, error)) return false;
    *root = std::move(result);
    return true;
}

bool ParseTreeFile(const std::string &path, Node *root, std::string *error) {
    Node result;
    TreeBuilder builder(&result);
    if (!ParseFile(path, builder, error)) return false;
    *root = std::move(result);
    return true;
}

}  // namespace tlk::xml
