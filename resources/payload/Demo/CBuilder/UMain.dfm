object frmMain: TfrmMain
  Left = 192
  Top = 133
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu, biMinimize]
  Caption = 'Zorvane demo'
  ClientHeight = 281
  ClientWidth = 353
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object lblIdleCaption: TLabel
    Left = 16
    Top = 16
    Width = 77
    Height = 13
    Caption = 'User idle since:'
  end
  object lblIdle: TLabel
    Left = 120
    Top = 12
    Width = 30
    Height = 20
    Caption = '0 s'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clNavy
    Font.Height = -16
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object lblLimitCaption: TLabel
    Left = 16
    Top = 48
    Width = 46
    Height = 13
    Caption = 'Idle limit:'
    FocusControl = edtLimit
  end
  object lblSeconds: TLabel
    Left = 178
    Top = 48
    Width = 40
    Height = 13
    Caption = 'seconds'
  end
  object lblEvents: TLabel
    Left = 16
    Top = 104
    Width = 36
    Height = 13
    Caption = 'Events:'
  end
  object edtLimit: TEdit
    Left = 120
    Top = 44
    Width = 41
    Height = 21
    ReadOnly = True
    TabOrder = 0
    Text = '10'
  end
  object udLimit: TUpDown
    Left = 161
    Top = 44
    Width = 15
    Height = 21
    Associate = edtLimit
    Min = 1
    Max = 3600
    Position = 10
    TabOrder = 1
    OnClick = udLimitClick
  end
  object chkEnabled: TCheckBox
    Left = 16
    Top = 76
    Width = 161
    Height = 17
    Caption = 'Watch the user (Enabled)'
    Checked = True
    State = cbChecked
    TabOrder = 2
    OnClick = chkEnabledClick
  end
  object lstEvents: TListBox
    Left = 16
    Top = 120
    Width = 321
    Height = 113
    ItemHeight = 13
    TabOrder = 3
  end
  object btnClear: TButton
    Left = 262
    Top = 244
    Width = 75
    Height = 25
    Caption = 'Clear'
    TabOrder = 4
    OnClick = btnClearClick
  end
  object qnwZorvane1: TqnwZorvane
    IdleLimit = 10
    OnActive = qnwZorvane1Active
    OnIdle = qnwZorvane1Idle
    Left = 304
    Top = 8
  end
  object tmrShow: TTimer
    Interval = 250
    OnTimer = tmrShowTimer
    Left = 272
    Top = 8
  end
end
