/*
 * Keeps a folder and a pattern and refills the list from BrowseFiles whenever either is set, so
 * setting both reads the folder twice.
 */
#include "common/forms/file_list_box.h"

#include "platform/qt/qt_text.h"
#include "common/text_format.h"
#include "common/files/browse_send.h"
#include "platform/files.h"

namespace tarnivex {

void FileListBox::SetPath(const std::string& path) {
    path_ = TrimSpace(path);
    Refresh();
}

void FileListBox::SetPattern(const std::string& pattern) {
    pattern_ = TrimSpace(pattern);
    Refresh();
}

void FileListBox::Refresh() {
    clear();
    for (const std::string& file : BrowseFiles(path_, pattern_)) addItem(ToQString(file));
}

std::string FileListBox::CurrentFile() const {
    const QListWidgetItem* item = currentItem();
    // The current item can be unselected, so both are tested before its name counts as chosen.
    return item && item->isSelected() ? TrimBlanks(FromQString(item->text())) : std::string();
}

}  // namespace tarnivex
