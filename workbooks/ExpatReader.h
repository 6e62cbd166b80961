#pragma once

#include <QByteArrayView>
#include <QString>

#include <exception>

class QIODevice;
typedef struct XML_ParserStruct *XML_Parser;

// Streams one XML entry of a package through expat in chunks, handing elements to the subclass. A handler
// may suspend the parse, so that a reader hands out one row at a time and holds no more.
// Errors thrown in a handler stop the parse and come out of parse().
class ExpatReader
{
public:
    // DEVICE: the entry's stream; ENTRY its name and WORKBOOK the file, for messages.
    // NAMESPACES: element and attribute names arrive as "uri|local" instead of as written.
    ExpatReader(QIODevice &device, QString workbook, QString entry, bool namespaces = false);
    virtual ~ExpatReader();
    ExpatReader(const ExpatReader &) = delete;
    ExpatReader &operator=(const ExpatReader &) = delete;

    // Parses until a handler calls suspend() (true) or the entry has ended (false). Throws
    // OrvaError naming the workbook, the entry and the line for XML that is not well formed.
    bool parse();

    // The name after any prefix or namespace: "x:row" and "uri|row" are "row".
    static QByteArrayView localName(const char *name);
    // An attribute's value by local name; nullptr when absent.
    static const char *attribute(const char **attributes, const char *localName);

protected:
    virtual void startElement(const char *name, const char **attributes) = 0;
    virtual void endElement(const char *name) = 0;
    virtual void characters(const char *, int) { }

    void suspend();
    // "<workbook> çalışma kitabı okunamadı: <what>"
    [[noreturn]] void fail(const QString &what) const;
    const QString &part() const { return m_part; }
    int lineNumber() const;

private:
    template<typename Function> void guarded(Function function);
    static void onStart(void *self, const char *name, const char **attributes);
    static void onEnd(void *self, const char *name);
    static void onText(void *self, const char *data, int length);

    QIODevice &m_device;
    QString m_workbook;
    QString m_part;
    XML_Parser m_parser;
    std::exception_ptr m_error;
    bool m_final = false;
    bool m_suspended = false;
    bool m_done = false;
};
