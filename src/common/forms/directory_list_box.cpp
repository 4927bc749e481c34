/*
 * Shows a path as an indented chain of folders with its subfolders below; each entry carries its
 * full path as item data, which activation hands back to SetPath to rebuild the list.
 */
#include "common/forms/directory_list_box.h"

#include <vector>

#include "common/drive_list.h"
#include "platform/qt/qt_text.h"
#include "platform/files.h"

namespace tarnivex {

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The path is copied out of the item first, because clear() in SetPath deletes the item.
        if (item) SetPath(FromQString(item->data(Qt::UserRole).toString()));
    });
}

bool DirectoryListBox::SetPath(const std::string& wanted) {
    const std::string path = WithTrailingSlash(TrimSpace(wanted));
    if (!DirectoryExists(path)) return false;
    const bool changed = path != path_;
    path_ = path;
    clear();
    // The folders from the root down, each a step further in, then the folder's own.
    std::vector<std::string> chain = {"/"};
    // "/a/b/" gives "/", "/a/" and "/a/b/", indented by 0, 2 and 4 blanks; its subfolders get 6.
    for (std::size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at)
        chain.push_back(path.substr(0, at + 1));
    int depth = 0;
    for (const std::string& folder : chain) {
        const std::string name = folder == "/" ? "/" : BaseName(folder.substr(0, folder.size() - 1));
        auto* item = new QListWidgetItem(ToQString(std::string(static_cast<std::size_t>(depth) * 2, ' ') + name), this);
        item->setData(Qt::UserRole, ToQString(folder));
        ++depth;
    }
    setCurrentRow(count() - 1);
    for (const std::string& sub : SubFolders(path)) {
        auto* item = new QListWidgetItem(ToQString(std::string(static_cast<std::size_t>(depth) * 2, ' ') + sub), this);
        item->setData(Qt::UserRole, ToQString(path + sub + "/"));
    }
    // Raised last, so that a listener finds the list complete.
    if (changed) emit PathChanged();
    return true;
}

}  // namespace tarnivex
