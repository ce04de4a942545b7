//---------------------------------------------------------------------------

#include <vcl.h>
#pragma hdrstop
USERES("dclzorv50.res");
USEPACKAGE("vcl50.bpi");
USEPACKAGE("zorv50.bpi");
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
