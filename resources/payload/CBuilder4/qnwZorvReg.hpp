// Borland C++ Builder
// Copyright (c) 1995, 1999 by Borland International
// All rights reserved

// (DO NOT EDIT: machine generated header) 'qnwZorvReg.pas' rev: 4.00

#ifndef qnwZorvRegHPP
#define qnwZorvRegHPP

#pragma option push -w-
#pragma option push -Vx
#include <DsgnIntf.hpp>	// Pascal unit
#include <Classes.hpp>	// Pascal unit
#include <SysInit.hpp>	// Pascal unit
#include <System.hpp>	// Pascal unit

//-- user supplied -----------------------------------------------------------

namespace Qnwzorvreg
{
//-- type declarations -------------------------------------------------------
class DELPHICLASS TqnwAboutProperty;
#pragma pack(push, 4)
class PASCALIMPLEMENTATION TqnwAboutProperty : public Dsgnintf::TStringProperty 
{
	typedef Dsgnintf::TStringProperty inherited;
	
public:
	virtual void __fastcall Edit(void);
	virtual Dsgnintf::TPropertyAttributes __fastcall GetAttributes(void);
	virtual AnsiString __fastcall GetValue();
public:
	#pragma option push -w-inl
	/* TPropertyEditor.Create */ inline __fastcall virtual TqnwAboutProperty(const Dsgnintf::_di_IFormDesigner ADesigner, int APropCount) : Dsgnintf::TStringProperty(ADesigner, APropCount) { }
	/* TPropertyEditor.Destroy */ inline __fastcall virtual ~TqnwAboutProperty(void) { }
	#pragma option pop
	
};

#pragma pack(pop)

//-- var, const, procedure ---------------------------------------------------
extern PACKAGE void __fastcall Register(void);

}	/* namespace Qnwzorvreg */
#if !defined(NO_IMPLICIT_NAMESPACE_USE)
using namespace Qnwzorvreg;
#endif
#pragma option pop	// -w-
#pragma option pop	// -Vx

//-- end unit ----------------------------------------------------------------
#endif	// qnwZorvReg
