placeholder of payload resource 20
