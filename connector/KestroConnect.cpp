// Program body of Kestro Connect.
#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestro Connect"));
    return 0;
}
