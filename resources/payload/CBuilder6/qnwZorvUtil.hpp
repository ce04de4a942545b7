placeholder of payload resource 593
