//---------------------------------------------------------------------------
// The demo of the Zorvane component: shows how long the user has been idle,
// and logs the component's OnIdle and OnActive events.
//---------------------------------------------------------------------------
#ifndef UMainH
#define UMainH
//---------------------------------------------------------------------------
#include <Classes.hpp>
#include <Controls.hpp>
#include <StdCtrls.hpp>
#include <Forms.hpp>
#include <ComCtrls.hpp>
#include <ExtCtrls.hpp>
#include "qnwZorvane.hpp"
//---------------------------------------------------------------------------
class TfrmMain : public TForm
{
__published:	// IDE-managed Components
        TqnwZorvane *qnwZorvane1;
        TTimer *tmrShow;
        TLabel *lblIdleCaption;
        TLabel *lblIdle;
        TLabel *lblLimitCaption;
        TEdit *edtLimit;
        TUpDown *udLimit;
        TLabel *lblSeconds;
        TCheckBox *chkEnabled;
        TLabel *lblEvents;
        TListBox *lstEvents;
        TButton *btnClear;
        void __fastcall FormCreate(TObject *Sender);
        void __fastcall tmrShowTimer(TObject *Sender);
        void __fastcall qnwZorvane1Idle(TObject *Sender, unsigned IdleSeconds);
        void __fastcall qnwZorvane1Active(TObject *Sender);
        void __fastcall udLimitClick(TObject *Sender, TUDBtnType Button);
        void __fastcall chkEnabledClick(TObject *Sender);
        void __fastcall btnClearClick(TObject *Sender);
private:	// User declarations
        void __fastcall AddEvent(const AnsiString Text);
public:		// User declarations
        __fastcall TfrmMain(TComponent* Owner);
};
//---------------------------------------------------------------------------
extern PACKAGE TfrmMain *frmMain;
//---------------------------------------------------------------------------
#endif
