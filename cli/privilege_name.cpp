#include "privilege_name.h"

#include <QCoreApplication>

namespace korvane {

QString privilegeName()
{
#if defined(Q_OS_WIN)
    return QCoreApplication::translate("CommandLine", "以管理员身份运行");
#else
    return QCoreApplication::translate("CommandLine", "root 或 CAP_NET_ADMIN");
#endif
}

} // namespace korvane
