//---------------------------------------------------------------------------
// The demo of the Zorvane component. Leave the mouse and the keyboard alone
// for the number of seconds set under "Idle limit" to see OnIdle; touch them
// again to see OnActive.
//---------------------------------------------------------------------------
#include <vcl.h>
#pragma hdrstop

#include "UMain.h"
//---------------------------------------------------------------------------
#pragma package(smart_init)
#pragma link "qnwZorvane"
#pragma resource "*.dfm"
TfrmMain *frmMain;
//---------------------------------------------------------------------------
__fastcall TfrmMain::TfrmMain(TComponent* Owner)
        : TForm(Owner)
{
}
//---------------------------------------------------------------------------
void __fastcall TfrmMain::AddEvent(const AnsiString Text)
{
        lstEvents->Items->Add(FormatDateTime("hh:nn:ss", Now()) + "  " + Text);
        lstEvents->ItemIndex = lstEvents->Items->Count - 1;
}
//---------------------------------------------------------------------------
void __fastcall TfrmMain::FormCreate(TObject *Sender)
{
        udLimit->Position = (short)qnwZorvane1->IdleLimit;
        chkEnabled->Checked = qnwZorvane1->Enabled;
        AddEvent("Demo started");
}
//---------------------------------------------------------------------------
void __fastcall TfrmMain::tmrShowTimer(TObject *Sender)
{
        lblIdle->Caption = IntToStr((int)qnwZorvane1->IdleSeconds) + " s";
}
//---------------------------------------------------------------------------
void __fastcall TfrmMain::qnwZorvane1Idle(TObject *Sender, unsigned IdleSeconds)
{
        AddEvent("OnIdle: idle for " + IntToStr((int)IdleSeconds) + " s");
}
//---------------------------------------------------------------------------
void __fastcall TfrmMain::qnwZorvane1Active(TObject *Sender)
{
        AddEvent("OnActive: the user is back");
}
//---------------------------------------------------------------------------
void __fastcall TfrmMain::udLimitClick(TObject *Sender, TUDBtnType Button)
{
        qnwZorvane1->IdleLimit = udLimit->Position;
}
//---------------------------------------------------------------------------
void __fastcall TfrmMain::chkEnabledClick(TObject *Sender)
{
        qnwZorvane1->Enabled = chkEnabled->Checked;
        AddEvent(chkEnabled->Checked ? "Watching the user" : "Not watching the user");
}
//---------------------------------------------------------------------------
void __fastcall TfrmMain::btnClearClick(TObject *Sender)
{
        lstEvents->Clear();
}
//---------------------------------------------------------------------------
