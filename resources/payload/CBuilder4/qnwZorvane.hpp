// One line of text only, with no declarations or include guard.
placeholder of payload resource 174
