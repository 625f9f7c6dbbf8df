/*
 * Turns a sequence of write calls into XML text appended to one byte array. A start tag stays open
 * after its element is begun, so that attributes can follow; the next content, element or end call
 * closes it. The names of open elements are kept as a stack inside a single byte array, from which
 * the end tags are copied. Fragments start with the same namespaces and an empty stack, and their
 * bytes go back in unescaped.
 */
#include "xmlout.h"

#include <algorithm>

namespace {

// UTF-16 units are cut to one byte each, which is correct only for ASCII names.
void AppendName(QByteArray& out, QAnyStringView name) {
    name.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QStringView>) {
            for (const QChar c : view) out += char(c.unicode());
        } else {
            out.append(view.data(), view.size());
        }
    });
}

// Text escaped as QXmlStreamWriter escapes it; in attribute values also tabs and line ends.
void AppendEscaped(QByteArray& out, QAnyStringView text, bool attribute) {
    // Works on single bytes of UTF-8: the bytes of a multi-byte character are all 0x80 or above,
    // so none can be taken for a character to escape.
    const auto escape = [&](const char* from, qsizetype size) {
        for (qsizetype i = 0; i < size; ++i) {
            const char c = from[i];
            switch (c) {
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '&':
                    out += "&amp;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\t':
                    // An XML parser turns a raw tab or line end in an attribute value into a
                    // space; the character reference keeps it.
                    out += attribute ? "&#9;" : "\t";
                    break;
                case '\n':
                    out += attribute ? "&#10;" : "\n";
                    break;
                case '\r':
                    out += attribute ? "&#13;" : "\r";
                    break;
                default:
                    out += c;
            }
        }
    };
    text.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QStringView>) {
            // ASCII as it stands; from the first other character on, the rest through UTF-8.
            qsizetype ascii = 0;
            while (ascii < view.size() && view[ascii].unicode() < 0x80) ++ascii;
            // ASCII is narrowed through a stack buffer, without a temporary QByteArray: 600
            // characters go out as 256, 256 and 88.
            char chunk[256];
            for (qsizetype i = 0; i < ascii;) {
                const qsizetype n = std::min<qsizetype>(ascii - i, sizeof chunk);
                for (qsizetype j = 0; j < n; ++j) chunk[j] = char(view[i + j].unicode());
                escape(chunk, n);
                i += n;
            }
            // The cut cannot split a surrogate pair, since both halves are above 0x80 and fall
            // into the rest.
            if (ascii < view.size()) {
                const QByteArray utf8 = view.sliced(ascii).toUtf8();
                escape(utf8.constData(), utf8.size());
            }
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            const QByteArray utf8 = QString(view).toUtf8();
            escape(utf8.constData(), utf8.size());
        } else {
            escape(reinterpret_cast<const char*>(view.data()), view.size());
        }
    });
}

}  // namespace

void XmlOut::writeStartDocument() {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
}

void XmlOut::writeNamespace(const QString& uri, const QString& prefix) {
    namespaces_.push_back({uri, prefix.toUtf8()});
}

// The reference points into namespaces_ and holds only until another namespace is added, so
// callers copy the prefix at once.
const QByteArray& XmlOut::Prefix(const QString& uri) {
    // Most calls pass one of a few constant strings: their data tells them apart at once.
    for (const Namespace& ns : namespaces_)
        if (ns.uri.constData() == uri.constData()) return ns.prefix;
    for (const Namespace& ns : namespaces_)
        if (ns.uri == uri) return ns.prefix;
    // An undeclared namespace is declared as QXmlStreamWriter would: n1, n2, ...
    namespaces_.push_back({uri, "n" + QByteArray::number(namespaces_.size() + 1)});
    return namespaces_.back().prefix;
}

// An empty element stays on the name stack until its tag is closed here, so this is also where its
// name comes off.
void XmlOut::CloseStartTag() {
    if (!inStartTag_) return;
    out_ += emptyElement_ ? "/>" : ">";
    inStartTag_ = false;
    if (emptyElement_) PopName();
    emptyElement_ = false;
}

// With "w:bodyw:p" in openNames_ and 0, 6 in openAt_, this leaves "w:body" and 0.
void XmlOut::PopName() {
    openNames_.truncate(openAt_.back());
    openAt_.pop_back();
}

void XmlOut::OpenTag(const QString& uri, QAnyStringView name) {
    // Must come before the new name is stored: closing a pending empty element removes the last
    // name on the stack.
    CloseStartTag();
    const qsizetype at = openNames_.size();
    openNames_ += Prefix(uri);
    openNames_ += ':';
    AppendName(openNames_, name);
    out_ += '<';
    out_ += QByteArrayView(openNames_).sliced(at);
    // The prefix was looked up above, so a namespace first met on this very element is declared
    // here too.
    if (!declared_) {
        declared_ = true;
        for (const Namespace& ns : namespaces_) {
            out_ += " xmlns:";
            out_ += ns.prefix;
            out_ += "=\"";
            AppendEscaped(out_, ns.uri, true);
            out_ += '"';
        }
    }
    openAt_.push_back(at);
    inStartTag_ = true;
}

void XmlOut::writeStartElement(const QString& uri, QAnyStringView name) {
    OpenTag(uri, name);
    emptyElement_ = false;
}

void XmlOut::writeEmptyElement(const QString& uri, QAnyStringView name) {
    OpenTag(uri, name);
    // Set only after OpenTag, which still needs the flag of the previous element to close that one
    // properly.
    emptyElement_ = true;
}

void XmlOut::AttributeRest(QAnyStringView name, QAnyStringView value) {
    AppendName(out_, name);
    out_ += "=\"";
    AppendEscaped(out_, value, true);
    out_ += '"';
}

// Attributes go straight to the output, so they must be written before any content or child of the
// element.
void XmlOut::writeAttribute(QAnyStringView name, QAnyStringView value) {
    out_ += ' ';
    AttributeRest(name, value);
}

void XmlOut::writeAttribute(const QString& uri, QAnyStringView name, QAnyStringView value) {
    out_ += ' ';
    out_ += Prefix(uri);
    out_ += ':';
    AttributeRest(name, value);
}

void XmlOut::writeCharacters(QAnyStringView text) {
    CloseStartTag();
    AppendEscaped(out_, text, false);
}

void XmlOut::writeEndElement() {
    if (inStartTag_ && !emptyElement_) {
        // No content: the element closes itself, as QXmlStreamWriter writes it.
        out_ += "/>";
        inStartTag_ = false;
        PopName();
        return;
    }
    // A pending empty element is closed first, and the end tag then belongs to its parent: start
    // p, empty br, end gives <w:p><w:br/></w:p>.
    CloseStartTag();
    // Nothing is left open after a lone empty element, or on an end call too many.
    if (openAt_.empty()) return;
    out_ += "</";
    out_ += QByteArrayView(openNames_).sliced(openAt_.back());
    out_ += '>';
    PopName();
}

void XmlOut::writeEndDocument() {
    while (!openAt_.empty() || inStartTag_) writeEndElement();
    out_ += '\n';
}

// The namespaces are copied as they are now; one added to either writer later is unknown to the
// other.
XmlOut XmlOut::Fragment(qsizetype reserve) const {
    XmlOut piece(reserve);
    piece.namespaces_ = namespaces_;
    piece.declared_ = true;
    return piece;
}

// The open names of the piece do not come along, so its elements must all be closed, the last tag
// included.
void XmlOut::writeRaw(QByteArrayView xml) {
    CloseStartTag();
    out_ += xml;
}
