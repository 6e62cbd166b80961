#pragma once

#include "ReportTemplate.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

// Where an object lies in a template: page, band and drawing-order index.
struct ObjectRef
{
    int page = -1;
    int band = -1;
    int index = -1;

    bool isValid() const { return page >= 0 && band >= 0 && index >= 0; }
    friend bool operator==(const ObjectRef &a, const ObjectRef &b)
    {
        return a.page == b.page && a.band == b.band && a.index == b.index;
    }
    friend bool operator!=(const ObjectRef &a, const ObjectRef &b) { return !(a == b); }
};

// A band's own settings, without its objects.
struct BandSettings
{
    QString name;
    QString dataset;
    double height = 0.0;
    QString filter;

    friend bool operator==(const BandSettings &a, const BandSettings &b)
    {
        return a.name == b.name && a.dataset == b.dataset && a.height == b.height && a.filter == b.filter;
    }
};

// The template a designer edits: the model, its file and the undo history. Every change goes
// through a command on the undo stack; views follow changed() and selectionHint().
class TemplateDocument : public QObject
{
    Q_OBJECT

public:
    // Merge keys: consecutive edits of one property of one target merge into one undo step.
    // Interactions (a mouse drag) take a fresh key from newInteraction(), above these.
    enum MergeKey : int {
        NoMerge = 0,
        MergeName = 1,
        MergeGeometry,
        MergeText,
        MergeFontFamily,
        MergeFontSize,
        MergeFontBold,
        MergeFontItalic,
        MergeFontColour,
        MergeAlignment,
        MergeLineSpacing,
        MergeInsets,
        MergeWrap,
        MergeDateFormat,
        MergeShrink,
        MergeRichText,
        MergePicture,
        MergeQr,
        MergePaper,
        MergeOrientation,
        MergeMargins,
        MergeBandName,
        MergeBandDataset,
        MergeBandHeight,
        MergeBandFilter,
        FirstInteraction = 1000
    };

    explicit TemplateDocument(QObject *parent = nullptr);

    // A new template as the designer starts it: A4 portrait, 10 mm margins, one data band over
    // the trainees that prints the ticked rows.
    static ReportTemplate newTemplate();
    // The designer's font for new objects: Arial 10 pt, black, no style.
    static FontStyle defaultFont();

    // Replaces the whole document and forgets the undo history; the result is unmodified.
    void reset(const ReportTemplate &report, const QString &path);

    const ReportTemplate &report() const { return m_report; }
    QString path() const { return m_path; }
    QUndoStack *undoStack() { return &m_undo; }
    bool isModified() const { return !m_undo.isClean(); }

    // Writes the template atomically to PATH and makes it the document's file. Throws
    // OrvaError, naming the object, for a design that could not be read back (a picture
    // without a file or field), or when the file cannot be written.
    void save(const QString &path);
    // Throws OrvaError for what the file format cannot hold.
    void validate() const;

    const ReportObject *object(ObjectRef ref) const;
    const DataBand *band(int page, int band) const;
    // A name of the form PREFIX + number that no object of the template bears.
    QString uniqueName(const QString &prefix) const;
    int newInteraction() { return ++m_interaction; }

    // The edits. Each is one undo step (or merges into the previous one, see MergeKey).
    void setObject(ObjectRef ref, const ReportObject &value, int mergeKey, const QString &text);
    ObjectRef insertObject(int page, int band, const ReportObject &value, const QString &text);
    void removeObject(ObjectRef ref);
    // Moves the object to NEWINDEX in its band's drawing order.
    void reorderObject(ObjectRef ref, int newIndex, const QString &text);
    void setPageSettings(int page, const PageSettings &settings, int mergeKey);
    void setBandSettings(int page, int band, const BandSettings &settings, int mergeKey);
    int insertBand(int page, const DataBand &band);
    void removeBand(int page, int band);

    // For the undo commands only.
    ReportTemplate &mutableReport() { return m_report; }
    // SELECT is the object the change concerns; settings of a page or band concern none and
    // leave the selection alone (HINT false).
    void notifyChanged(ObjectRef select, bool hint = true);

Q_SIGNALS:
    void changed();
    // The object a change concerns (invalid: none), so that the view can select it after a
    // change, an undo or a redo.
    void selectionHint(ObjectRef ref);
    void pathChanged(const QString &path);

private:
    ReportTemplate m_report;
    QString m_path;
    QUndoStack m_undo;
    int m_interaction = FirstInteraction;
};

// Lengths the designer writes are kept to a hundredth of a millimetre, so that the file holds
// what the screen showed and a saved template reads back as the same numbers.
double roundMillimetres(double value);
