// Borland C++ Builder
// Copyright (c) 1995, 1999 by Borland International
// All rights reserved

// (DO NOT EDIT: machine generated header) 'qnwZorvUtil.pas' rev: 4.00

#ifndef qnwZorvUtilHPP
#define qnwZorvUtilHPP

#pragma option push -w-
#pragma option push -Vx
#include <Windows.hpp>	// Pascal unit
#include <SysInit.hpp>	// Pascal unit
#include <System.hpp>	// Pascal unit

//-- user supplied -----------------------------------------------------------

namespace Qnwzorvutil
{
//-- type declarations -------------------------------------------------------
typedef unsigned __stdcall (*TqnwDllFunction)(void);

//-- var, const, procedure ---------------------------------------------------
extern PACKAGE bool __fastcall qnwIdleServiceAvailable(void);
extern PACKAGE unsigned __fastcall qnwGetIdleTime(void);
extern PACKAGE unsigned __fastcall qnwGetIdleSeconds(void);
extern PACKAGE void __fastcall qnwReleaseIdleService(void);

}	/* namespace Qnwzorvutil */
#if !defined(NO_IMPLICIT_NAMESPACE_USE)
using namespace Qnwzorvutil;
#endif
#pragma option pop	// -w-
#pragma option pop	// -Vx

//-- end unit ----------------------------------------------------------------
#endif	// qnwZorvUtil
