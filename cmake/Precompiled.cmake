# Precompiled headers: the Qt, QCoro and standard headers that nearly every file of a layer parses.
# Parsing them took most of each file's compile time. Each layer compiles its own set once; the test
# programs reuse one set (see tests/CMakeLists.txt). CMake adds -Winvalid-pch: a compile that cannot
# use its set says so.

set(VANTREL_PCH_CORE
  <algorithm> <chrono> <functional> <memory> <optional> <utility> <vector>
  <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList>
  <QMap> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QVariant>
  <QCoroTask>)

set(VANTREL_PCH_GUI ${VANTREL_PCH_CORE}
  <QGuiApplication> <QColor>)

set(VANTREL_PCH_WIDGETS ${VANTREL_PCH_GUI}
  <QAbstractButton> <QApplication> <QDialog> <QEvent> <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit>
  <QMouseEvent> <QPainter> <QPainterPath> <QPalette> <QPen> <QPushButton> <QScrollArea> <QShowEvent>
  <QStackedWidget> <QVBoxLayout> <QVariantAnimation> <QWidget>)

set(VANTREL_PCH_TESTS ${VANTREL_PCH_WIDGETS}
  <QTest> <QSignalSpy> <QElapsedTimer> <QProcess> <QSettings> <QTemporaryDir>)
