// A directory list box, the folder list of every dialog that lets the user pick a folder: the
// folders from the root down to its path, then the path's own folders; choosing one (double
// click or Enter) makes it the path.
#pragma once

#include <string>

#include <QListWidget>

namespace tarnivex {

class DirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirectoryListBox(QWidget* parent = nullptr);
    const std::string& Path() const { return path_; }
    // False (the list unchanged) when the folder cannot be listed. A new path raises PathChanged.
    bool SetPath(const std::string& path);

signals:
    void PathChanged();

private:
    std::string path_;
};

}  // namespace tarnivex
