/*
 * Supplies the common ground of the dialog tests: a temporary suite tree, its settings, and
 * helpers that read files and widgets back as plain strings for comparison. The constructor lays
 * out the tree, a test may then change files in it, and Start loads the settings from what is
 * there.
 */
#include "dialog_fixture.h"

#include <QComboBox>
#include <QListWidget>

#include "platform/qt/qt_text.h"
#include "frontend/front_end_settings.h"
#include "platform/files.h"

namespace tarnivex::test {

DialogTest::DialogTest() : tree(dir) {
    FormsApp();
    tree.Standard();
    // The configured job directory exists, so that no other one is taken in its place.
    EXPECT_TRUE(MakeDirectories(tree.JobRoot() + "PUNCH1/Tarnivex"));
    suite.StartDirectory = tree.ProgramDirectory();
}

// Kept apart from the constructor so that a test can write its own configuration files first. A
// failed load ends only this function, not the calling test.
void DialogTest::Start() {
    const Status status = LoadSettings(suite, ui, nullptr);
    ASSERT_TRUE(status.Ok) << status.Text();
}

// Each name gets the same content, and a file already there is replaced.
void DialogTest::Put(const std::string& stemAndDirectory, const std::vector<std::string>& names,
                     const std::string& content) const {
    ASSERT_TRUE(MakeDirectories(Job(stemAndDirectory)));
    for (const auto& name : names) ASSERT_TRUE(ReplaceFile(Job(stemAndDirectory) + name, content));
}

// Names come in the order ListDirectory gives them, without sorting here.
std::vector<std::string> DialogTest::Files(const std::string& stemAndDirectory) const {
    std::vector<std::string> out;
    for (const auto& e : ListDirectory(Job(stemAndDirectory))) out.push_back(e.name);
    return out;
}

std::string DialogTest::Config() const {
    return ReadFileBytes(tree.ProgramDirectory() + "Tarnivex.cfg").value_or("");
}

// A file that cannot be read gives an empty list, the same as an empty file.
std::vector<std::string> DialogTest::LastFile() const {
    return ReadTextLines(tree.ProgramDirectory() + "Lastfile.lst").value_or(std::vector<std::string>{});
}

std::vector<std::string> Items(const QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(FromQString(list->item(i)->text()));
    return out;
}

std::vector<std::string> Items(const QComboBox* box) {
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i) out.push_back(FromQString(box->itemText(i)));
    return out;
}

// Exactly one item must match, so a text listed twice fails here.
void Choose(QListWidget* list, const std::string& text) {
    const auto found = list->findItems(ToQString(text), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text;
    list->setCurrentItem(found[0]);
    // The current item and the selected one are separate states in Qt, so both are set.
    found[0]->setSelected(true);
}

void Choose(QComboBox* box, const std::string& text) {
    const int index = box->findText(ToQString(text));
    ASSERT_GE(index, 0) << text;
    box->setCurrentIndex(index);
}

}  // namespace tarnivex::test
