program ZorvDemo;

uses
  Forms,
  UMain in 'UMain.pas' {frmMain};

{$R *.RES}

begin
  Application.Initialize;
  Application.Title := 'Zorvane demo';
  Application.CreateForm(TfrmMain, frmMain);
  Application.Run;
end.
