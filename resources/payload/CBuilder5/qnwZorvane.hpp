placeholder of payload resource 244
