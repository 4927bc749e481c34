// A file list box, the file list of every dialog that lets the user pick files from any folder:
// the files of its folder that match its pattern.
#pragma once

#include <string>

#include <QListWidget>

namespace tarnivex {

class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr) : QListWidget(parent) {}
    const std::string& Path() const { return path_; }
    void SetPath(const std::string& path);
    void SetPattern(const std::string& pattern);
    void Refresh();
    // The file chosen in the list, "" for none.
    std::string CurrentFile() const;

private:
    std::string path_;
    std::string pattern_;
};

}  // namespace tarnivex
