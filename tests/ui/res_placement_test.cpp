#include <QTest>

#include "res/placement.h"

// Where the window goes is checked under a real window manager by the
// window smoke test; this is the rule it follows.

using varnix::res::PlaceInside;

class PlacementTest : public QObject {
    Q_OBJECT

  private slots:
    void placeInside_data();
    void placeInside();
};

void PlacementTest::placeInside_data() {
    QTest::addColumn<QRect>("inside");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("place");
    const QRect screen(0, 0, 640, 512);
    // Frames below: 1 at the sides, a title bar of 20, 5 at the bottom.
    QTest::newRow("fits") << QRect(40, 30, 540, 447) << screen << QPoint(40, 30);
    QTest::newRow("title above the top") << QRect(40, 0, 540, 447) << screen << QPoint(40, 20);
    QTest::newRow("bottom below the screen")
        << QRect(40, 100, 540, 447) << screen << QPoint(40, 60);
    QTest::newRow("taller than the screen: the title stays")
        << QRect(40, -50, 540, 600) << screen << QPoint(40, 20);
    QTest::newRow("past the right edge") << QRect(300, 30, 540, 447) << screen << QPoint(99, 30);
    QTest::newRow("wider than the screen: the left edge stays")
        << QRect(-30, 30, 700, 447) << screen << QPoint(1, 30);
    QTest::newRow("below a panel")
        << QRect(40, 10, 540, 447) << QRect(0, 32, 640, 480) << QPoint(40, 52);
    QTest::newRow("second screen")
        << QRect(600, 0, 540, 447) << QRect(640, 0, 640, 512) << QPoint(641, 20);
}

void PlacementTest::placeInside() {
    QFETCH(QRect, inside);
    QFETCH(QRect, available);
    QFETCH(QPoint, place);
    QCOMPARE(PlaceInside(inside, QMargins(1, 20, 1, 5), available), place);
}

QTEST_MAIN(PlacementTest)
#include "res_placement_test.moc"
