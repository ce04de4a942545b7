//---------------------------------------------------------------------------

#include <vcl.h>
#pragma hdrstop
USERES("dclzorv40.res");
USEPACKAGE("vcl40.bpi");
USEPACKAGE("zorv40.bpi");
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
