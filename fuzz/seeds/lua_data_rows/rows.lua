LC={"id","name","level","Prefab"}
L1={1010203,"wolf",5,"Monster/wolf"}
L1={42,"x"}
