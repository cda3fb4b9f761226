#pragma once

#include <string>

#include <QByteArray>
#include <QString>

namespace velmora {

// The files that let a queue run unattended: the download archive (see DownloadArchive)
// and the error file. A record is one line; a line is a record only once its newline is
// there, so a line cut short is never read as one.

// Appends `text` (whole lines) to `file`, created when missing, and syncs it; a file it
// creates has its folder synced too. The lines are there whole or not at all: an append
// that cannot be finished (a full disk, a file size limit) is cut off again, back to the
// size before it. A file that ends inside a line gets a newline before `text`. Runs of
// this program appending to one file take turns (flock). Returns an empty string, or the
// system's reason for the step that failed (the errno of the failed write).
QString AppendLines(const QString &file, const QByteArray &text);

// Appends the archive's `entry` for the issue in `issueFolder` once that folder and its
// own entry in its parent are on the disk, so the line never promises more than is there.
// Returns an empty string or the reason it could not.
QString RecordFinishedIssue(const QString &file, const QByteArray &entry, const std::string &issueFolder);

// The error file's entry for an address that did not end complete: a comment line with
// the exit status and the reason (as RecordText), then the address, so the file can be
// fed back as --input; in the address every character IsHiddenOnTerminal holds for is
// percent-encoded, which leaves it the same address.
QByteArray ErrorFileEntry(int status, const QString &reason, const QString &address);

// The archive's line for a finished issue: its item id, then its title, both as RecordText.
QByteArray ArchiveEntry(const QString &itemId, const QString &title);

// `text` on one line: line breaks and other control characters become blanks.
QString OneLine(const QString &text);

// `text` as a record file holds it: what could steer a terminal or hide or reorder the
// text around it (controls, line breaks, bidirectional overrides, invisible marks)
// written out as an escape, as on a terminal, so it stays on one line.
QString RecordText(const QString &text);

} // namespace velmora
