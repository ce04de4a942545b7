// Borland C++ Builder
// Copyright (c) 1995, 2000 by Borland International
// All rights reserved

// (DO NOT EDIT: machine generated header) 'qnwZorvAbout.pas' rev: 5.00

#ifndef qnwZorvAboutHPP
#define qnwZorvAboutHPP

#pragma option push -w-
#pragma option push -Vx
#include <ExtCtrls.hpp>	// Pascal unit
#include <StdCtrls.hpp>	// Pascal unit
#include <Forms.hpp>	// Pascal unit
#include <Controls.hpp>	// Pascal unit
#include <Graphics.hpp>	// Pascal unit
#include <Classes.hpp>	// Pascal unit
#include <SysUtils.hpp>	// Pascal unit
#include <Messages.hpp>	// Pascal unit
#include <Windows.hpp>	// Pascal unit
#include <SysInit.hpp>	// Pascal unit
#include <System.hpp>	// Pascal unit

//-- user supplied -----------------------------------------------------------

namespace Qnwzorvabout
{
//-- type declarations -------------------------------------------------------
class DELPHICLASS TqnwZorvAboutForm;
class PASCALIMPLEMENTATION TqnwZorvAboutForm : public Forms::TForm 
{
	typedef Forms::TForm inherited;
	
__published:
	Extctrls::TImage* imgIcon;
	Stdctrls::TLabel* lblTitle;
	Stdctrls::TLabel* lblVersion;
	Stdctrls::TLabel* lblCopyright;
	Extctrls::TBevel* bvlLine;
	Stdctrls::TLabel* lblDescription;
	Stdctrls::TLabel* lblWeb;
	Stdctrls::TButton* btnOK;
	void __fastcall FormCreate(System::TObject* Sender);
	void __fastcall lblWebClick(System::TObject* Sender);
public:
	#pragma option push -w-inl
	/* TCustomForm.Create */ inline __fastcall virtual TqnwZorvAboutForm(Classes::TComponent* AOwner) : Forms::TForm(AOwner) { }
	/* TCustomForm.CreateNew */ inline __fastcall virtual TqnwZorvAboutForm(Classes::TComponent* AOwner, int Dummy) : Forms::TForm(AOwner, Dummy) { }
	/* TCustomForm.Destroy */ inline __fastcall virtual ~TqnwZorvAboutForm(void) { }
	#pragma option pop
	
public:
	#pragma option push -w-inl
	/* TWinControl.CreateParented */ inline __fastcall TqnwZorvAboutForm(HWND ParentWindow) : Forms::TForm(ParentWindow) { }
	#pragma option pop
	
};


//-- var, const, procedure ---------------------------------------------------
extern PACKAGE void __fastcall qnwShowAbout(void);

}	/* namespace Qnwzorvabout */
#if !defined(NO_IMPLICIT_NAMESPACE_USE)
using namespace Qnwzorvabout;
#endif
#pragma option pop	// -w-
#pragma option pop	// -Vx

//-- end unit ----------------------------------------------------------------
#endif	// qnwZorvAbout
