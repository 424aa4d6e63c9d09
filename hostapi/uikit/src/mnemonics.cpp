#include "uikit/mnemonics.h"

#include <QSet>

namespace uikit {
namespace {

// The position of the letter a text marks itself ("&File": 1), or -1; a
// doubled "&&", or one before a space, is a literal ampersand.
int markedLetter(const QString& text) {
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1].isLetterOrNumber()) return i + 1;
        if (text[i + 1] == '&') ++i;
    }
    return -1;
}

// The position of the letter to mark in `text`, or -1 when every letter is
// taken.
int freeLetter(const QString& text, const QSet<QChar>& taken) {
    const auto isFree = [&](int i) { return text[i].isLetterOrNumber() && !taken.contains(text[i].toLower()); };
    for (int i = 0; i < text.size(); ++i)
        if ((i == 0 || !text[i - 1].isLetterOrNumber()) && isFree(i)) return i;
    for (int i = 0; i < text.size(); ++i)
        if (isFree(i)) return i;
    return -1;
}

}  // namespace

std::vector<QString> withMnemonics(const std::vector<QString>& texts) {
    QSet<QChar> taken;
    std::vector<QString> marked(texts.size());
    std::vector<bool> done(texts.size(), false);
    // Marks the texts give themselves are kept first, so that no other item
    // takes their letter.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int own = markedLetter(texts[i]);
        if (own < 0) continue;
        taken.insert(texts[i][own].toLower());
        marked[i] = texts[i];
        done[i] = true;
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (done[i]) continue;
        QString text = texts[i];
        text.replace('&', QStringLiteral("&&"));
        const int letter = freeLetter(text, taken);
        if (letter >= 0) {
            taken.insert(text[letter].toLower());
            text.insert(letter, '&');
        }
        marked[i] = text;
    }
    return marked;
}

}  // namespace uikit
