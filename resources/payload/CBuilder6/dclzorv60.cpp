//---------------------------------------------------------------------------

#include <vcl.h>
#pragma hdrstop
USERES("dclzorv60.res");
USEPACKAGE("rtl.bpi");
USEPACKAGE("vcl.bpi");
USEPACKAGE("designide.bpi");
USEPACKAGE("zorv60.bpi");
USEUNIT("qnwZorvReg.pas");
USEFORMNS("qnwZorvAbout.pas", Qnwzorvabout, qnwZorvAboutForm);
//---------------------------------------------------------------------------
#pragma package(smart_init)
//---------------------------------------------------------------------------

//   Package source.
//---------------------------------------------------------------------------

#pragma argsused
int WINAPI DllEntryPoint(HINSTANCE hinst, unsigned long reason, void*)
{
        return 1;
}
//---------------------------------------------------------------------------
