// Borland C++ Builder
// Copyright (c) 1995, 1999 by Borland International
// All rights reserved

// (DO NOT EDIT: machine generated header) 'qnwZorvCommon.pas' rev: 4.00

#ifndef qnwZorvCommonHPP
#define qnwZorvCommonHPP

#pragma option push -w-
#pragma option push -Vx
#include <SysInit.hpp>	// Pascal unit
#include <System.hpp>	// Pascal unit

//-- user supplied -----------------------------------------------------------

namespace Qnwzorvcommon
{
//-- type declarations -------------------------------------------------------
typedef AnsiString TqnwAboutInfo;

typedef void __fastcall (__closure *TqnwIdleEvent)(System::TObject* Sender, unsigned IdleSeconds);

//-- var, const, procedure ---------------------------------------------------
#define qnwZorvVersion "1.19"
static const int qnwZorvVersionNumber = 0x10013;
#define qnwZorvCompany "Quorvelworks"
#define qnwZorvTitle "Zorvane component"
#define qnwZorvWebPage "https://quorvelworks.example/"
#define qnwZorvPalettePage "Quorvelworks"
#define qnwZorvDllName "qnwZorv.dll"
static const Word qnwDefaultInterval = 0x3e8;
static const Shortint qnwDefaultIdleLimit = 0x3c;
static const Word qnwsTitle = 0x6e8c;
static const Word qnwsVersion = 0x6e8d;
static const Word qnwsCopyright = 0x6e8e;
static const Word qnwsDescription = 0x6e8f;
static const Word qnwsWebPage = 0x6e90;
static const Word qnwsNoIdleService = 0x6e91;
static const Word qnwsBadInterval = 0x6e92;
extern PACKAGE AnsiString __fastcall qnwLoadStr(int Ident);

}	/* namespace Qnwzorvcommon */
#if !defined(NO_IMPLICIT_NAMESPACE_USE)
using namespace Qnwzorvcommon;
#endif
#pragma option pop	// -w-
#pragma option pop	// -Vx

//-- end unit ----------------------------------------------------------------
#endif	// qnwZorvCommon
