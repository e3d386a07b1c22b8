#include "settings_tool/config_app.h"

int main(int argc, char** argv)
{
    CTOVRENIXConfigApp app(argc, argv);
    app.InitInstance();
    return 0;
}
