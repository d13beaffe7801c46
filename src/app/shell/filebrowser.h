#pragma once
// TFileBrowser: what the file browser of the side panel decides, without
// widgets: which entries the file list shows, where "Go one folder up"
// leads, creating a subfolder and deleting an entry, with the texts of
// their questions and errors. The panel's widgets call into it.
#include "document/core/doctypes.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

class TFileBrowser {
public:
    // The extension lists of the seven types ("html,htm,htt", ...), in
    // type order, as the settings hold them.
    void SetTypeLists(const QStringList &typeLists) { FTypeLists = typeLists; }
    const QStringList &TypeLists() const { return FTypeLists; }

    // The folder the tree shows, with a trailing "/"; empty while it shows
    // the computer itself (above the file system's root).
    QString Folder() const { return FFolder; }
    void SetFolder(const QString &folder);

    // Whether the file list shows an entry: folders, and files of one of
    // the seven types; never the program's working files ("~...").
    bool Accepts(const QString &name, bool isDir) const;
    bool Accepts(const QFileInfo &info) const { return Accepts(info.fileName(), info.isDir()); }

    // "Go one folder up": the parent of the folder; from the root the
    // computer itself (empty). Returns the new folder.
    QString GoUp();

    // Title of the panel's questions and errors: "Project: " + name.
    static QString Title(const QString &projectName);

    struct TResult {
        bool Ok = false;
        QString Path;  // the folder or file acted on
        QString Error; // the message to show when not Ok
    };
    // "New subdirectory": name below Folder(). Fails for an empty name, a
    // name with a path delimiter, an existing entry or a failed creation,
    // each with "Cannot create directory: %s!".
    TResult NewSubdirectory(const QString &name) const;
    // The question before "Delete file".
    static QString DeleteQuestion(const QString &path);
    // Moves the file (or the folder with everything in it, links included
    // as links) to the trash; nothing is deleted for good.
    static TResult DeleteEntry(const QString &path);

private:
    QStringList FTypeLists = DefaultTypeLists();
    QString FFolder;
};
