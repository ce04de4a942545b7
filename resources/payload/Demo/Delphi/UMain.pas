unit UMain;

{ The demo of the Zorvane component: shows how long the user has been idle,
  and logs the component's OnIdle and OnActive events. Leave the mouse and
  the keyboard alone for the number of seconds set under "Idle limit" to see
  OnIdle; touch them again to see OnActive. }

interface

uses
  Windows, Messages, SysUtils, Classes, Graphics, Controls, Forms, Dialogs,
  StdCtrls, ComCtrls, ExtCtrls, qnwZorvane;

type
  TfrmMain = class(TForm)
    qnwZorvane1: TqnwZorvane;
    tmrShow: TTimer;
    lblIdleCaption: TLabel;
    lblIdle: TLabel;
    lblLimitCaption: TLabel;
    edtLimit: TEdit;
    udLimit: TUpDown;
    lblSeconds: TLabel;
    chkEnabled: TCheckBox;
    lblEvents: TLabel;
    lstEvents: TListBox;
    btnClear: TButton;
    procedure FormCreate(Sender: TObject);
    procedure tmrShowTimer(Sender: TObject);
    procedure qnwZorvane1Idle(Sender: TObject; IdleSeconds: Cardinal);
    procedure qnwZorvane1Active(Sender: TObject);
    procedure udLimitClick(Sender: TObject; Button: TUDBtnType);
    procedure chkEnabledClick(Sender: TObject);
    procedure btnClearClick(Sender: TObject);
  private
    procedure AddEvent(const Text: string);
  end;

var
  frmMain: TfrmMain;

implementation

{$R *.DFM}

procedure TfrmMain.AddEvent(const Text: string);
begin
  lstEvents.Items.Add(FormatDateTime('hh:nn:ss', Now) + '  ' + Text);
  lstEvents.ItemIndex := lstEvents.Items.Count - 1;
end;

procedure TfrmMain.FormCreate(Sender: TObject);
begin
  udLimit.Position := qnwZorvane1.IdleLimit;
  chkEnabled.Checked := qnwZorvane1.Enabled;
  AddEvent('Demo started');
end;

procedure TfrmMain.tmrShowTimer(Sender: TObject);
begin
  lblIdle.Caption := IntToStr(qnwZorvane1.IdleSeconds) + ' s';
end;

procedure TfrmMain.qnwZorvane1Idle(Sender: TObject; IdleSeconds: Cardinal);
begin
  AddEvent('OnIdle: idle for ' + IntToStr(IdleSeconds) + ' s');
end;

procedure TfrmMain.qnwZorvane1Active(Sender: TObject);
begin
  AddEvent('OnActive: the user is back');
end;

procedure TfrmMain.udLimitClick(Sender: TObject; Button: TUDBtnType);
begin
  qnwZorvane1.IdleLimit := udLimit.Position;
end;

procedure TfrmMain.chkEnabledClick(Sender: TObject);
begin
  qnwZorvane1.Enabled := chkEnabled.Checked;
  if chkEnabled.Checked then
    AddEvent('Watching the user')
  else
    AddEvent('Not watching the user');
end;

procedure TfrmMain.btnClearClick(Sender: TObject);
begin
  lstEvents.Clear;
end;

end.
