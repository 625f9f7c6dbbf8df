#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

#include "journal.h"
#include "records.h"

// The one way a measurement is stored, whatever made it (the mouse tools, an accepted automatic
// outline, the automatic traverse): its record appended to the method's database under AppFolder,
// its journal line written with the conditions it was made under, and then every listener told
// (the laboratory queue, the pages that show the method's results), in the order they were added.
// Runs on the GUI thread.
class MeasurementRecorder {
  public:
    explicit MeasurementRecorder(QString appFolder) : appFolder_(std::move(appFolder)) {}

    struct Outcome {
        bool stored = false;
        QString error;  // when not stored: the text of an "Ошибка" box naming the file
        // When stored but the journal line could not be written: the text of an "Ошибка" box.
        // The measurement is kept; its journal fields show empty.
        QString journalError;
    };
    // `record`: the encoded record of the method (RecordSize bytes). On failure nothing is stored
    // and no listener is told.
    Outcome Record(IndenterKind kind, const QByteArray& record, const JournalEntry& made);

    using Listener =
        std::function<void(IndenterKind kind, const QByteArray& record, const JournalEntry& made)>;
    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }

    const QString& AppFolder() const { return appFolder_; }

  private:
    QString appFolder_;
    std::vector<Listener> listeners_;
};
