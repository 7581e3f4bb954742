#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMainWindow>
#include <QToolBar>
#include <vector>

#include "platform/ui/toolbar_strip_style.h"

namespace {

using platform::ui::ToolBarStripStyle;

// Where a window's bars stand: each row of the area holds bars of these widths (in buttons).
struct BarLayout {
    const char* name;
    Qt::ToolBarArea area;
    std::vector<std::vector<int>> rows;
};

// Every bar of the window drawn through the strip style is pixel for pixel
// the bar the window's own style draws: alone in its row, first, between and
// last in a row, in the second row, at the bottom, and standing upright at a
// side (drawn by the window's style itself).
TEST(ToolBarStripStyle, DrawsEveryBarAsTheWindowStyleDoes) {
    const BarLayout layouts[] = {
        {"one bar", Qt::TopToolBarArea, {{5}}},
        {"three bars in a row", Qt::TopToolBarArea, {{4, 2, 6}}},
        {"two rows", Qt::TopToolBarArea, {{3, 3}, {7}}},
        {"bottom", Qt::BottomToolBarArea, {{4, 3}}},
        {"upright", Qt::LeftToolBarArea, {{4}}},
    };
    ToolBarStripStyle style;
    ASSERT_TRUE(style.DrawsStrips());
    for (const BarLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        QMainWindow window;
        window.resize(700, 400);
        std::vector<QToolBar*> bars;
        for (size_t row = 0; row < layout.rows.size(); ++row) {
            if (row > 0) window.addToolBarBreak(layout.area);
            for (int buttons : layout.rows[row]) {
                auto* bar = new QToolBar(&window);
                for (int i = 0; i < buttons; ++i) bar->addAction(QString("Button %1").arg(i));
                window.addToolBar(layout.area, bar);
                bars.push_back(bar);
            }
        }
        window.show();
        for (size_t i = 0; i < bars.size(); ++i) {
            SCOPED_TRACE(i);
            QToolBar* bar = bars[i];
            const QImage own = bar->grab().toImage();
            bar->setStyle(&style);
            const QImage strip = bar->grab().toImage();
            bar->setStyle(nullptr);
            ASSERT_FALSE(own.isNull());
            EXPECT_EQ(strip, own);
        }
    }
}

}  // namespace
