// Borland C++ Builder
// Copyright (c) 1995, 2000 by Borland International
// All rights reserved

// (DO NOT EDIT: machine generated header) 'qnwZorvane.pas' rev: 5.00

#ifndef qnwZorvaneHPP
#define qnwZorvaneHPP

#pragma option push -w-
#pragma option push -Vx
#include <qnwZorvCommon.hpp>	// Pascal unit
#include <ExtCtrls.hpp>	// Pascal unit
#include <Classes.hpp>	// Pascal unit
#include <SysInit.hpp>	// Pascal unit
#include <System.hpp>	// Pascal unit

//-- user supplied -----------------------------------------------------------

namespace Qnwzorvane
{
//-- type declarations -------------------------------------------------------
class DELPHICLASS TqnwZorvane;
#pragma pack(push, 4)
class PASCALIMPLEMENTATION TqnwZorvane : public Classes::TComponent 
{
	typedef Classes::TComponent inherited;
	
private:
	Qnwzorvcommon::TqnwAboutInfo FAbout;
	bool FEnabled;
	bool FIdle;
	unsigned FIdleLimit;
	unsigned FInterval;
	Extctrls::TTimer* FTimer;
	Classes::TNotifyEvent FOnActive;
	Qnwzorvcommon::TqnwIdleEvent FOnIdle;
	unsigned __fastcall GetIdleSeconds(void);
	unsigned __fastcall GetIdleTime(void);
	void __fastcall SetEnabled(bool Value);
	void __fastcall SetInterval(unsigned Value);
	void __fastcall TimerTick(System::TObject* Sender);
	
protected:
	virtual void __fastcall DoActive(void);
	virtual void __fastcall DoIdle(unsigned Seconds);
	virtual void __fastcall Loaded(void);
	
public:
	__fastcall virtual TqnwZorvane(Classes::TComponent* AOwner);
	__fastcall virtual ~TqnwZorvane(void);
	__property bool Idle = {read=FIdle, nodefault};
	__property unsigned IdleSeconds = {read=GetIdleSeconds, nodefault};
	__property unsigned IdleTime = {read=GetIdleTime, nodefault};
	
__published:
	__property Qnwzorvcommon::TqnwAboutInfo About = {read=FAbout, write=FAbout, stored=false};
	__property bool Enabled = {read=FEnabled, write=SetEnabled, default=1};
	__property unsigned IdleLimit = {read=FIdleLimit, write=FIdleLimit, default=60};
	__property unsigned Interval = {read=FInterval, write=SetInterval, default=1000};
	__property Classes::TNotifyEvent OnActive = {read=FOnActive, write=FOnActive};
	__property Qnwzorvcommon::TqnwIdleEvent OnIdle = {read=FOnIdle, write=FOnIdle};
};

#pragma pack(pop)

//-- var, const, procedure ---------------------------------------------------

}	/* namespace Qnwzorvane */
#if !defined(NO_IMPLICIT_NAMESPACE_USE)
using namespace Qnwzorvane;
#endif
#pragma option pop	// -w-
#pragma option pop	// -Vx

//-- end unit ----------------------------------------------------------------
#endif	// qnwZorvane
