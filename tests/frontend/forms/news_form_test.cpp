// The background receive's notice as it reads: each message apart from the next, the newest in
// view and none cut half out of it; and the notices of two front ends up at once, one beside
// the other rather than one over the other.
#include "frontend/forms/news_form.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QScreen>

#include <gtest/gtest.h>

#include "fixtures/forms_app.h"
#include "platform/owner_lock.h"

namespace tarnivex {
namespace {

// A busy day's messages: each a few paragraphs, more of them than the window shows at once.
std::vector<std::string> Messages(int count) {
    std::vector<std::string> texts;
    for (int i = 1; i <= count; ++i)
        texts.push_back("Incomplete Data Received On COM5 !\n\nNo End Of Program Came, Then Nothing For 5 Seconds: No "
                        "Program Was Stored.\n\nThe Data Received Was Kept As /home/shop/tarnivex/jobs/PUNCH1/Tarnivex/Received " +
                        std::to_string(i) + ".rcv");
    return texts;
}

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(NewsFormTest, EachMessageStandsApartAndNoneIsCutHalfOutOfView) {
    test::FormsApp();
    for (const int count : {2, 7, 8}) {
        SCOPED_TRACE(std::to_string(count) + " messages, added one batch after another");
        NewsForm form;
        const std::vector<std::string> texts = Messages(count);
        // One batch, then the rest as it comes while the notice is up.
        form.Add({texts.begin(), texts.begin() + 1});
        Settle();
        form.Add({texts.begin() + 1, texts.end()});
        Settle();
        ASSERT_TRUE(form.isVisible());
        QListWidget* list = form.NewsList;
        const QRect view = list->viewport()->rect();
        EXPECT_TRUE(view.contains(list->visualItemRect(list->item(count - 1)))) << "the newest is not in view whole";
        const QFontMetrics metrics(list->font());
        for (int i = 0; i < count; ++i) {
            const QRect item = list->visualItemRect(list->item(i));
            if (!item.intersects(view)) continue;
            EXPECT_TRUE(view.contains(item)) << "message " << i + 1 << " is cut by the edge of the view";
            // Room above and below its text: the next message's text never runs on from it.
            const QRect text = metrics.boundingRect(QRect(0, 0, item.width(), 100000), Qt::TextWordWrap,
                                                    QString::fromStdString(texts[static_cast<std::size_t>(i)]));
            EXPECT_GE(item.height() - text.height(), 8) << "message " << i + 1;
        }
        form.NewsClose_Click();
    }
}

// Another front end's notice up on this computer (its place held by another holder): this one
// comes up a step away from where it would, inside the screen. A notice closed gives its place
// back: the next comes up where it was, and where the first was once the other has closed.
TEST(NewsFormTest, ASecondFrontEndsNoticeOpensBesideTheFirstsNotOverIt) {
    test::FormsApp();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto shownAt = [] {
        NewsForm form;
        form.Add(Messages(1));
        Settle();
        const QRect at(form.pos(), form.size());
        form.NewsClose_Click();
        return at;
    };
    const QRect alone = shownAt();
    OwnerLock other;
    ASSERT_EQ(other.TryLock(NoticePlaceFile(0), "another front end"), OwnerLock::Outcome::Taken);
    const QRect beside = shownAt();
    EXPECT_NE(beside.topLeft(), alone.topLeft());
    EXPECT_TRUE(area.contains(beside)) << "off the screen";
    EXPECT_EQ(shownAt(), beside);
    other.Unlock();
    EXPECT_EQ(shownAt(), alone);
}

}  // namespace
}  // namespace tarnivex
