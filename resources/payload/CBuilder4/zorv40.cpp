//---------------------------------------------------------------------------

#include <vcl.h>
#pragma hdrstop
USERES("zorv40.res");
USEPACKAGE("vcl40.bpi");
USEUNIT("qnwZorvane.pas");
USEUNIT("qnwZorvCommon.pas");
USEUNIT("qnwZorvUtil.pas");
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
