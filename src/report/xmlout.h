#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <vector>

// Writes XML straight into one byte array, with the calls of QXmlStreamWriter that the report's
// document body uses and the same text out; several times faster for a body of thousands of
// elements, which QXmlStreamWriter sends through a QIODevice piece by piece. Namespaces are
// declared on the first element; names are ASCII.
class XmlOut {
  public:
    explicit XmlOut(qsizetype reserve = 0) { out_.reserve(reserve); }

    void writeStartDocument();  // version 1.0, UTF-8, standalone
    void writeNamespace(const QString& uri, const QString& prefix);
    void writeStartElement(const QString& uri, QAnyStringView name);
    void writeEmptyElement(const QString& uri, QAnyStringView name);
    void writeAttribute(QAnyStringView name, QAnyStringView value);
    void writeAttribute(const QString& uri, QAnyStringView name, QAnyStringView value);
    void writeCharacters(QAnyStringView text);
    void writeEndElement();
    void writeEndDocument();

    // A writer of a piece of this document, to be put inside an element of it by writeRaw: it uses
    // this writer's namespaces as declared already. Pieces may be written on other threads.
    XmlOut Fragment(qsizetype reserve = 0) const;
    // A piece written by a fragment (whole elements), as it stands, into the current element.
    void writeRaw(QByteArrayView xml);

    QByteArray take() { return std::move(out_); }

  private:
    struct Namespace {
        QString uri;
        QByteArray prefix;
    };
    const QByteArray& Prefix(const QString& uri);
    void CloseStartTag();
    void PopName();
    void OpenTag(const QString& uri, QAnyStringView name);
    // An attribute's name after its prefix, then its value.
    void AttributeRest(QAnyStringView name, QAnyStringView value);

    QByteArray out_;
    std::vector<Namespace> namespaces_;
    bool declared_ = false;      // the namespaces went on the first element
    bool inStartTag_ = false;    // a start tag open for attributes
    bool emptyElement_ = false;  // ... of an element without content
    // The qualified names of the open elements, one after another, and where each begins.
    QByteArray openNames_;
    std::vector<qsizetype> openAt_;
};
