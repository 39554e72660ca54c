/*
 * Turns path bytes into a QString and back without loss. Byte 0xE9 standing alone becomes U+DCE9,
 * and fromQml() subtracts 0xDC00 to get 0xE9 again.
 */
#include "Views/Restore/PathText.h"

#include "Core/Utf8.h"

namespace PathText {

QString toQml(std::string_view path) {
    QString out;
    for (size_t i = 0; i < path.size();) {
        const size_t length = Utf8::sequenceLength(path, i);
        if (length == 0) {
            out += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(path[i])));
            ++i;
            continue;
        }
        // Valid sequences are gathered into one run, so fromUtf8 is called once for it.
        size_t end = i + length;
        while (end < path.size() && Utf8::sequenceLength(path, end) > 0) end += Utf8::sequenceLength(path, end);
        out += QString::fromUtf8(path.data() + i, static_cast<qsizetype>(end - i));
        i = end;
    }
    return out;
}

std::string fromQml(const QString& path) {
    std::string out;
    qsizetype start = 0;
    auto flush = [&](qsizetype end) { out += QStringView(path).mid(start, end - start).toUtf8().toStdString(); };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // A low surrogate after a high one belongs to a real character: U+1F480 is D83D DC80, and
        // its second half must not become byte 0x80.
        const bool paired = i > 0 && path[i - 1].isHighSurrogate();
        if (c >= 0xDC80 && c <= 0xDCFF && !paired) {
            flush(i);
            out += static_cast<char>(c - 0xDC00);
            start = i + 1;
        }
    }
    flush(path.size());
    return out;
}

}  // namespace PathText
