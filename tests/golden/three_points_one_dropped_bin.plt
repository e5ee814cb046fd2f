OziExplorer Track Point File Version 2.1
WGS 84
Altitude is in Feet
Reserved 3
0,5,255,tracks_bin.plt,0,0,2,8421376
999
55.751244,37.618423,0,  ,0.0000000, ,
0.000000,180.000000,0,  ,0.0000000, ,
