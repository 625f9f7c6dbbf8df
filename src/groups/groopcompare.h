#pragma once

#include <QString>
#include <span>
#include <vector>

#include "grouprecord.h"

// How a group file operation ended. `message` is the text for an "Ошибка" box, naming the file;
// it is empty when there is nothing to tell the operator.
struct GroupFileResult {
    enum class Status {
        Done,          // saved, or loaded whole
        Truncated,     // loaded with fewer points than the file announces
        Full,          // eight groups held: nothing loaded
        Missing,       // no such file: nothing loaded
        NotGroupFile,  // shorter than a group record: nothing loaded
        BadValues,     // a point holds a value that is not a finite number, or a negative
                       // distance: nothing loaded
        ReadFailed,    // the file could not be opened or read: nothing loaded
        WriteFailed,   // the file could not be created or written
        NoSuchGroup,   // the slot holds no group: nothing written
    };

    Status status = Status::Done;
    QString path;
    QString message;

    bool Added() const { return status == Status::Done || status == Status::Truncated; }
};

// The groups compared on the "Группы" page: at most eight, in the order they were added or loaded.
// Owns their points.
class GroopCompare {
  public:
    static constexpr int kMaxGroups = 8;

    enum class AddResult { Added, Full, TooManyPoints };

    int GroupCount() const { return static_cast<int>(groups_.size()); }
    const GroupRecord& Group(int slot) const { return groups_.at(static_cast<size_t>(slot)); }
    const std::vector<GroupRecord>& Groups() const { return groups_; }

    // Adds a copy of the points with their radii computed; the name is kept as FitGroupName makes
    // it. Nothing is added when eight groups are held or there are more than 65535 points.
    AddResult AddGroup(std::span<const GroupPoint> points, const QString& name, bool isReference);

    // Removes the group of the slot; later groups move one slot down. A slot outside 0 ..
    // GroupCount() − 1 changes nothing.
    bool DeleteGroup(int slot);
    void ClearGroups();

    // Creates or replaces the file with the group of the slot.
    GroupFileResult SaveGroupFile(const QString& path, int slot) const;

    // Adds the group of the file. A file that holds fewer points than it announces gives the whole
    // points it has (status Truncated, with a message). Nothing is loaded when eight groups are
    // held or the file does not exist; neither has a message.
    GroupFileResult LoadGroupFile(const QString& path);

    // "Группа " and the number the next group would get.
    QString DefaultGroupName() const;

  private:
    std::vector<GroupRecord> groups_;
};
