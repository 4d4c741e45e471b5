#pragma once
// Lines of our own in a few languages (UTF-8), for the tests that tell which language a
// table is written in, and a table of them in a code page's bytes.
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "support/TlkBytes.h"

namespace testing_tlk {

inline const std::vector<std::string> &RussianLines() {
    static const std::vector<std::string> lines = {
        "Добро пожаловать в нашу деревню, путник.",
        "Старый мост через реку давно разрушен.",
        "Купец продаёт мечи и щиты на рынке.",
        "Ночью в лесу слышен вой волков.",
        "Стража закрывает ворота на закате.",
        "Принеси мне три золотые монеты, и я помогу тебе.",
        "Дракон спит в пещере под горой.",
        "Королева ждёт тебя в замке на севере.",
        "Не ходи по дороге одна после полуночи.",
        "В таверне всегда есть свежий хлеб и тёплое пиво.",
    };
    return lines;
}

inline const std::vector<std::string> &EnglishLines() {
    static const std::vector<std::string> lines = {
        "Welcome to our village, stranger.",
        "The old bridge over the river fell long ago.",
        "The merchant sells swords and shields at the market.",
        "At night the wolves howl in the forest.",
        "The guards close the gate at sunset.",
        "Bring me three gold coins and I will help you.",
        "The dragon sleeps in a cave under the mountain.",
        "The queen waits for you in the castle to the north.",
        "Do not walk the road alone after midnight.",
        "The tavern always has fresh bread and warm ale.",
    };
    return lines;
}

inline const std::vector<std::string> &GermanLines() {
    static const std::vector<std::string> lines = {
        "Willkommen in unserem Dorf, Fremder.",
        "Die alte Brücke über den Fluss ist längst eingestürzt.",
        "Der Händler verkauft Schwerter und Schilde auf dem Markt.",
        "Nachts heulen die Wölfe im Wald.",
        "Die Wachen schließen das Tor bei Sonnenuntergang.",
        "Bring mir drei Goldmünzen, und ich werde dir helfen.",
        "Der Drache schläft in einer Höhle unter dem Berg.",
        "Die Königin erwartet dich in der Burg im Norden.",
        "Geh nach Mitternacht nicht allein auf der Straße.",
        "Die Schenke hat immer frisches Brot und warmes Bier.",
    };
    return lines;
}

// The lines in a page's bytes (every character of them is in the page).
inline std::string InPage(const std::string &utf8, const char *pageName) {
    platform::CodePage page;
    std::string out;
    platform::TextError error;
    if (!platform::CodePage::Load(pageName, &page) || !page.FromUtf8(utf8, &out, &error)) return {};
    return out;
}

// A table of the lines `copies` times over, in the page's bytes.
inline std::vector<TlkEntry> LinesTable(const std::vector<std::string> &lines, const char *pageName,
                                        int copies = 3) {
    std::vector<TlkEntry> entries;
    for (int k = 0; k < copies; ++k)
        for (const std::string &line : lines) entries.emplace_back(InPage(line, pageName));
    return entries;
}

}  // namespace testing_tlk
