object qnwZorvAboutForm: TqnwZorvAboutForm
  Left = 245
  Top = 180
  ActiveControl = btnOK
  BorderStyle = bsDialog
  Caption = 'About Zorvane'
  ClientHeight = 185
  ClientWidth = 329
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
  object imgIcon: TImage
    Left = 16
    Top = 16
    Width = 32
    Height = 32
    AutoSize = True
  end
  object lblTitle: TLabel
    Left = 64
    Top = 16
    Width = 129
    Height = 16
    Caption = 'Zorvane component'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -13
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object lblVersion: TLabel
    Left = 64
    Top = 36
    Width = 57
    Height = 13
    Caption = 'Version 1.19'
  end
  object lblCopyright: TLabel
    Left = 64
    Top = 52
    Width = 186
    Height = 13
    Caption = 'Copyright (c) 1999-2002 Quorvelworks'
  end
  object bvlLine: TBevel
    Left = 16
    Top = 76
    Width = 297
    Height = 2
    Shape = bsTopLine
  end
  object lblDescription: TLabel
    Left = 16
    Top = 88
    Width = 297
    Height = 26
    AutoSize = False
    Caption = 'The Zorvane component allowing to determine idle of user.'
    WordWrap = True
  end
  object lblWeb: TLabel
    Left = 16
    Top = 124
    Width = 153
    Height = 13
    Cursor = crHandPoint
    Caption = 'https://quorvelworks.example/'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clBlue
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsUnderline]
    ParentFont = False
    OnClick = lblWebClick
  end
  object btnOK: TButton
    Left = 127
    Top = 150
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 0
  end
end
