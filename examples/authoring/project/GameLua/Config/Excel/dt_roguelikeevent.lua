-- events and decorations of the roguelike maps
local dt_roguelikeevent = {}
LC={"id","map_id","type","name","Atlas","icon","moveY","Layout"}
L1={1010001,101,0,"入口","roguelike_map","start",0,5},
L1={1010002,101,1,"狼穴","roguelike_map","lair",0,5},
L1={1010003,101,5,"木箱","roguelike_map","chest",0,5},
L1={1010004,101,1007,"石门","roguelike_map","portal",0,5},
L1={1010005,101,2,"秘境卡","roguelike_map","chest",0,5},
L1={1010006,101,1016,"铁轨","roguelike_map","rail",0,4},
L1={1010007,101,1018,"铁笼","roguelike_map","cage",0,6},
L1={1010008,101,1017,"酒桶","roguelike_map","barrel",0,5},
L1={1020001,102,3,"清泉","roguelike_map","portal",0,5},
return dt_roguelikeevent
