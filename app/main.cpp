#include "app/app.h"
#include "app/frm_main.h"

int main(int argc, char** argv)
{
    // Qt 6 scales per monitor; fractional factors are passed through so a
    // 150% screen gets 150%, not a rounded 200%.
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    App app(argc, argv);
    app.mainWindow().show();
    return App::exec();
}
