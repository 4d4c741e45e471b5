#pragma once
// Reading XML from outside (memories, term bases) safely. A document is streamed as
// events to a handler; nothing outside it is ever read: no DTD is loaded, no external
// entity resolved, no network touched, and a document that declares entities of its
// own is refused before any is expanded, so an expansion bomb costs nothing.
// Failures are "FILE:LINE:COLUMN: what", the handler's own as well as the parser's.
//
// Texts and names arrive in UTF-8, whatever encoding the document is in.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tlk::xml {

struct Attribute {
    std::string_view name;  // with its prefix where it has one ("xml:lang")
    std::string_view value;
};

// Receives a document's events in order. Each returns false to stop the reading, with
// the reason in *error (the reader puts the position in front).
class Handler {
public:
    virtual ~Handler() = default;
    // An element begins. name is its local name; the attributes are valid during the call.
    virtual bool Start(std::string_view name, const std::vector<Attribute> &attributes,
                       std::string *error) = 0;
    virtual bool End(std::string_view name, std::string *error) = 0;
    // Character data, CDATA included, in one or more pieces.
    virtual bool Text(std::string_view text, std::string *error) = 0;

    // The line of the event being delivered, from 1.
    std::uint64_t line = 0;
    // Where an element begins, in bytes of the document, and the document's size where it
    // is known (0 if not): a handler that gathers much can size its storage from them.
    std::uint64_t offset = 0, size = 0;
};

// The value of the attribute named name, or nullptr.
const std::string_view *FindAttribute(const std::vector<Attribute> &attributes,
                                      std::string_view name);

// Reads bytes (named name in errors) through handler.
bool Parse(std::string_view bytes, const std::string &name, Handler &handler, std::string *error);
// Reads the file at path in pieces, so that a large document is never held whole.
// A file that cannot be read is "PATH: cannot open: REASON" or "PATH: cannot read: REASON".
bool ParseFile(const std::string &path, Handler &handler, std::string *error);

// A whole small document as a tree, for readers that would rather walk one.
struct Node {
    std::string name;  // empty for a piece of text
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;  // a text node's text
    std::vector<Node> children;
    std::uint64_t line = 0;  // where the element begins

    const std::string *Attr(std::string_view key) const;
    // Every text below this node, joined.
    std::string AllText() const;
};

// The document element of bytes, or false with the error.
bool ParseTree(std::string_view bytes, const std::string &name, Node *root, std::string *error);
bool ParseTreeFile(const std::string &path, Node *root, std::string *error);

}  // namespace tlk::xml
