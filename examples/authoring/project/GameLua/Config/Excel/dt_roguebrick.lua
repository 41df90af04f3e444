-- floor bricks of the roguelike maps
local dt_roguebrick = {}
LC={"id","icon","moveY","Atlas"}
L1={10001,"floor_stone",0,"roguelike_map"},
L1={10002,"floor_grass",0,"roguelike_map"},
L1={10003,"floor_water",-4,"roguelike_map"},
return dt_roguebrick
