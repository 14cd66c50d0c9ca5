#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Keyloom"));
    window.setWindowTitle(QStringLiteral("Snippets"));
    window.show();
    return app.exec();
}
