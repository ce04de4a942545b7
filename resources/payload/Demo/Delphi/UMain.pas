placeholder of payload resource 252
