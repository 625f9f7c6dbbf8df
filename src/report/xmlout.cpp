/*
 * Appends XML to one byte array, keeping track of a start tag whose end is still unwritten. The
 * call that opens an element leaves its tag open for attributes; the next element, text or end
 * call decides between ">" and "/>". Attributes must therefore follow their element at once,
 * before its text or children. The qualified names of open elements lie on a stack, from which the
 * end tags are written. Namespaces are to be registered before the first element, because their
 * declarations are written once, with that element.
 */
#include "xmlout.h"

namespace {

// UTF-16 names are cut to one byte per unit, which is right for ASCII alone; names in the other
// encodings are copied byte for byte.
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
    // Works on UTF-8 byte by byte. This cannot split a character: the bytes of a multi-byte
    // character are all 0x80 or above and never equal one of the marks tested here. "a<b" becomes
    // "a&lt;b".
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
                    // An XML parser turns a literal tab or line end in an attribute value into a
                    // space, so these are written as character references there.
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
            const QByteArray utf8 = view.toUtf8();
            escape(utf8.constData(), utf8.size());
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            // Latin-1 bytes from 0x80 up take two bytes in UTF-8 (0xE9 becomes 0xC3 0xA9), hence
            // the way through QString.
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

// The reference points into a vector that a later call may enlarge, so callers copy or append the
// prefix before asking for another.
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

// An empty element gets no end call of its own, so its name leaves the stack here.
void XmlOut::CloseStartTag() {
    if (!inStartTag_) return;
    out_ += emptyElement_ ? "/>" : ">";
    inStartTag_ = false;
    if (emptyElement_) open_.pop_back();
    emptyElement_ = false;
}

void XmlOut::OpenTag(const QString& uri, QAnyStringView name) {
    CloseStartTag();
    QByteArray qualified = Prefix(uri);
    qualified += ':';
    AppendName(qualified, name);
    out_ += '<';
    out_ += qualified;
    // Prefix() has already run for this element, so a namespace first met on it is in the list and
    // gets declared too.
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
    open_.push_back(std::move(qualified));
    inStartTag_ = true;
}

void XmlOut::writeStartElement(const QString& uri, QAnyStringView name) {
    OpenTag(uri, name);
    // Set after OpenTag(), which still needs the flag of the previous element to finish that one's
    // tag.
    emptyElement_ = false;
}

void XmlOut::writeEmptyElement(const QString& uri, QAnyStringView name) {
    OpenTag(uri, name);
    emptyElement_ = true;
}

void XmlOut::AttributeRest(QAnyStringView name, QAnyStringView value) {
    AppendName(out_, name);
    out_ += "=\"";
    AppendEscaped(out_, value, true);
    out_ += '"';
}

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

// After an empty element this ends its parent: with r open and an empty b written last, it adds
// "/>" for b and then the end tag of r. With nothing left open it writes no end tag.
void XmlOut::writeEndElement() {
    if (inStartTag_ && !emptyElement_) {
        // No content: the element closes itself, as QXmlStreamWriter writes it.
        out_ += "/>";
        inStartTag_ = false;
        open_.pop_back();
        return;
    }
    CloseStartTag();
    if (open_.empty()) return;
    out_ += "</";
    out_ += open_.back();
    out_ += '>';
    open_.pop_back();
}

// Every pass takes at least one name off the stack, so the loop ends with all elements closed.
void XmlOut::writeEndDocument() {
    while (!open_.empty() || inStartTag_) writeEndElement();
    out_ += '\n';
}
