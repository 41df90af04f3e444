-- jump points between maps
LC={"id","name","Prefab"}
L1={1,"去主城",""},
L1={2,"去野外",""},
L1={3,"去副本",""},
