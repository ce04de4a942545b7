placeholder of payload resource 172
